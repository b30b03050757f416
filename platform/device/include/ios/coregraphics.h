// Core Graphics geometry as UIKit passes it. arm64: CGFloat is double, and a CGRect is a
// homogeneous aggregate of four doubles, passed and returned in d0-d3 (no stret send).
#pragma once

namespace ios {

using CGFloat = double;
struct CGPoint {
  CGFloat x = 0, y = 0;
};
struct CGSize {
  CGFloat width = 0, height = 0;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return CGRect{{x, y}, {width, height}};
}

}  // namespace ios
