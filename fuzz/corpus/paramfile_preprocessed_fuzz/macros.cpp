// Macros with and without parameters; F(1,2) expands to 1+2.
#define SPEED 100
#define F(x,y) x+y
class A { s = SPEED; t = F(1,2); #ifdef SPEED
 u = 1;
#else
 u = 2;
#endif
};
