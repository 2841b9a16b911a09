/*
 * Directives, enums and evaluated expressions; Blue follows Green and becomes 6.
 */
#line 1 "a.hpp"
enum { Red, Green = 5, Blue };
t = "one" \n "two";
class A;
delete B;
__EXEC(x = 1);
v = __EVAL(1+2);
d = db-6;
h = 0x1F;
