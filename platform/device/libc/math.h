/* Our own declarations: the classification values libc++'s <math.h> overloads refer to, with
   Darwin's numbers. No math function is declared: the plug-ins call none. */
#ifndef TACTORA_DEVICE_MATH_H
#define TACTORA_DEVICE_MATH_H
#define FP_NAN 1
#define FP_INFINITE 2
#define FP_ZERO 3
#define FP_NORMAL 4
#define FP_SUBNORMAL 5
#endif
