#line 1666666666666666 "a¦hpp"
enum { Re};
t = "one" \n è’ˆİÄõœass A;

	~Äte ëëëëëB;
__EXEC(x =ÿÿÿÿÿÿÿÿÿÿ 1);
v = __EVAL(1+2);
h;
d;6=b d- 
h = 0x1F;
