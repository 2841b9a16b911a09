// Inheritance over two levels: Inner gets list through Box, but size 3 replaces 2.
class CfgThings {
  class Base { size = 2; list[] = {1, "a", {2, {3, "$STR_NONE"}}}; };
  class Box : Base { name = "Hello World"; empty[] = {}; };
  class Outer { class Inner : Box { size = 3; }; };
};
count = 5;
text = "plain";
