// What the GNU-runtime backend of the platform contract throws when a plug-in breaks the
// runtime's rules: each is a programming fault, so each is a std::logic_error.
#pragma once

#include <stdexcept>

namespace ios::gnu {

// A message the receiver does not answer: `-[Class selector]` or `+[Class selector]`.
class UnrecognizedSelector : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A send, a slot call or a replacement whose C++ signature differs from the implementation's,
// or an implementation whose signature was never made known (not made with `imp`).
class SignatureMismatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// An instance variable read as a type other than its own, or one the object does not have.
class IvarMismatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A variadic send whose object list does not end with nil.
class UnterminatedVarArgs : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace ios::gnu
