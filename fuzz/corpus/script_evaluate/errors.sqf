1;
#line 10 "init"
(1 + [2,]