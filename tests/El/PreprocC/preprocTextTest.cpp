// The preprocessor's text rules, run through the in-memory form.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/El/PreprocC/preprocTestSupport.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using pptest::RunText;

struct TextCase {
  const char *what;
  const char *input;
  const char *output;
  bool ok;
  int error;
};

#define LONG16 "LLLLLLLLLLLLLLLL"
#define LONG127 LONG16 LONG16 LONG16 LONG16 LONG16 LONG16 LONG16 "LLLLLLLLLLLLLLL"

const TextCase TextCases[] = {
    {"plain text loses carriage returns and leading blanks", "  a b \r\n\t c\r\nd", "a b \nc\nd", true, 0},
    {"object-like macro", "#define A 1\nA", "\n1", true, 0},
    {"function-like macro", "#define F(x,y) x+y\nF(1,2)", "\n1+2", true, 0},
    {"blank before the argument list: error 10, name dropped", "#define F(x,y) x+y\nF (1,2)", "\n (1,2)", true, 10},
    {"stringizing", "#define S(x) #x\nS(abc)", "\n\"abc\"", true, 0},
    {"pasting", "#define J(a,b) a##b\nJ(x,y)", "\nxy", true, 0},
    {"blanks around ## stay", "#define J(a,b) a ## b\nJ(x,y)", "\nx  y", true, 0},
    {"parenthesised argument", "#define F(x,y) x+y\nF((1,2),3)", "\n(1,2)+3", true, 0},
    {"comma inside a string argument", "#define F(x,y) x+y\nF(\"a,b\",3)", "\n\"a,b\"+3", true, 0},
    {"argument is expanded once, when collected", "#define A 1\n#define F(x) [x]\nF(A)", "\n\n[1]", true, 0},
    {"nested call in an argument", "#define F(x,y) x+y\nF(F(1,2),3)", "\n1+2+3", true, 0},
    {"too many arguments: error 9", "#define F(x) x\nF(1,2)z", "\nz", true, 9},
    {"too few arguments: error 10", "#define F(x,y) x\nF(1)z", "\nz", true, 10},
    {"() with parameters: error 10", "#define F(x) x\nF()z", "\nz", true, 10},
    {"() without parameters", "#define F() 7\nF()", "\n7", true, 0},
    {"end of input inside arguments: error 8", "#define F(x) x\nF(1", "\n", true, 8},
    {"self-referencing macro", "#define A A\nA", "\nA", true, 0},
    {"mutually referencing macros", "#define A B\n#define B A\nA", "\n\nA", true, 0},
    {"macro redefined", "#define A 1\n#define A 2\nA", "\n\n2", true, 0},
    {"macro names among names of the same first and last letter and length",
     "#define ab 1\n#define LONGNAME 2\naxb ab LONGNAME LxxxxxxE axxb", "\n\naxb 1 2 LxxxxxxE axxb", true, 0},
    {"runs of plain characters in bodies, arguments and strings",
     "#define F(x, y) {  x ,\t\"a, (b) #y\" ; 1.5e3 y}\nF(\"p, (q)\"  + 2.5 = -1, z  !)",
     "\n{  \"p, (q)\"  + 2.5 = -1 ,\t\"a, (b) #y\" ; 1.5e3  z  !}", true, 0},
    {"a macro name right after an expanded call", "#define F(x) [x]\n#define LONGER 2\nF(1)LONGER", "\n\n[1]2", true,
     0},
    {"undef", "#define A 1\n#undef A\nA", "\n\nA", true, 0},
    // A macro's argument table is kept from one call to the next.
    {"calls again with longer, shorter and empty arguments",
     "#define F(x,y) [x|y]\nF(abcdef,1)F(a,)F(,longer text here)F(p,q)", "\n[abcdef|1][a|][|longer text here][p|q]", true,
     0},
    {"a call of the same macro inside its arguments", "#define F(x,y) [x|y]\nF(1,2)F(F(3,4),F(5,6))F(7,8)",
     "\n[1|2][[3|4]|[5|6]][7|8]", true, 0},
    {"failed calls between calls leave none of their arguments", "#define F(x,y) [x|y]\nF(1,2)F(3)F(4,5,6)F(7,8)F(9)",
     "\n[1|2][7|8]", true, 10},
    {"a repeated parameter name takes its last argument", "#define F(x,x) [x]\nF(1,2)F(3,4)", "\n[2][4]", true, 0},
    {"a macro redefined or removed after calls",
     "#define F(x) [x]\nF(1)\n#define F(y,x) <x y>\nF(2,3)\n#undef F\n#define F(x) {x}\nF(4)F(5)",
     "\n[1]\n\n<3 2>\n\n\n{4}{5}", true, 0},
    {"an enclosing call's argument inside a nested expansion", "#define G(y) y x\n#define F(x) G(x)\nF(1)F(22)",
     "\n\n1 122 22", true, 0},
    // A body's own parameters are found in its call's table, at the first
    // call and at later ones; other names look further out.
    {"own parameters beside an enclosing call's argument and a longer name", "#define G(a) <a ab x>\n#define F(x,ab) G(x)ab\nF(1,2)F(3,4)",
     "\n\n<1 2 1>2<3 4 3>4", true, 0},
    {"parameters named like __LINE__, like each other's start, stringized",
     "#define F(__LINE__,a,ab) [__LINE__ a ab a_ #a #ab]\nF(1,2,3)\nF(4,5,6)", "\n[2 2 3 a_ \"2\" \"3\"]\n[2 5 6 a_ \"5\" \"6\"]", true, 0},
    {"other names of a body: plain, a macro, and inside a call of another macro",
     "#define M [m]\n#define F(a) a M b a\nF(1)F(2)F(3)\n#define G(a) F(a) M\nG(4)G(5)",
     "\n\n1 [m] b 12 [m] b 23 [m] b 3\n\n4 [m] b 4 [m]5 [m] b 5 [m]", true, 0},
    {"a macro inside its own argument", "#define F(a) (a a)\nF(F(1))F(F(2))F(3)", "\n((1 1) (1 1))((2 2) (2 2))(3 3)", true, 0},
    // Strings are copied whole up to their closing quote; what follows is
    // code again.
    {"strings beside code, macros and doubled quotes",
     "#define M 1\na = \"x M\"M\"\"\"y\"\"z\"\"\" M \"\";\n\"#M(,)<>\" \"a/b\" \"c\\\"M\" \"d\r\"M \"e",
     "\na = \"x M\"1\"\"\"y\"\"z\"\"\" 1 \"\";\n\"#M(,)<>\" \"a/b\" \"c\\\"1\" \"d\"M \"e", true, 0},
    {"backslashes in strings before plain text, a backslash, a quote, a carriage return, a line feed and a slash",
     "#define M 1\ns = \"a\\b\\\\c\" M \"d\\\"M \"e\\\rx\" M \"f\\\ng\" M \"h\\/\" M \"\\\\\n\" M;\n",
     "\ns = \"a\\b\\\\c\" 1 \"d\\\"1 \"e\\x\" 1 \"fg\" 1 \"h\\/\" 1 \"\\\" 1;\n\n\n", true, 0},
    // Plain code is copied in runs up to anything that may expand or end it.
    {"a name continued over a joined line after plain code", "#define M 1\nx = ab\\\ncd, M;\ny", "\nx = abcd, 1;\n\ny", true, 0},
    {"a name continued over a dropped carriage return", "#define M 1\nx = ab\rcd M;", "\nx = abcd 1;", true, 0},
    {"a macro between plain code", "#define M [m]\nx = 2, M, 3;", "\nx = 2, [m], 3;", true, 0},
    {"__LINE__ between plain code", "a = 1, __LINE__, b;", "a = 1, 0, b;", true, 0},
    {"the rest of a name cut at 127 characters may be a macro", "#define M 1\na = 1, " LONG127 "M M;",
     "\na = 1, " LONG127 "1 1;", true, 0},
    {"macros between #, ##, parentheses and angle brackets", "#define M 1\na = 1 # M ## M (M) <M>, M",
     "\na = 1 # 1 ## 1 (1) <1>, 1", true, 0},
    {"plain code up to a comment", "#define M 1\na = 1// M\nM/*M*/M", "\na = 1\n11", true, 0},
    {"a call and a macro among numbers", "#define F(x) [x]\n#define M 1\nv = {0x1000, F(2), M};",
     "\n\nv = {0x1000, [2], 1};", true, 0},
    {"line feeds in plain code before a directive, a comment, a joined line, an empty line, a string and a name "
     "continued over a joined line",
     "a;\n\tb = x;\n#define M 1\n\tc M;\n\t// x\n\td;\n\\\ne;\n\n\tf \"s\";\n\t\r\n\tg\\\nh;\n\tk;\n__LINE__",
     "a;\nb = x;\n\nc 1;\n\nd;\ne;\n\n\nf \"s\";\n\ngh;\n\nk;\n14", true, 0},
    // Tokens read straight from the block stop before a dropped carriage
    // return or a joined line.
    {"## over a carriage return in a body", "#define J(a,b) a#\r#b\nJ(x,y)", "\nxy", true, 0},
    {"## over a joined line in a body", "#define J(a,b) a#\\\n#b\nJ(x,y) z", "\n\nxy z", true, 0},
    {"a name before a carriage return, # before a carriage return and a joined line", "#define M 1\nab\r\nM #\rM #\\\nM",
     "\nab\n1 #1 #1", true, 0},
    {"a backslash inside plain code", "#define M 1\na b\\c M", "\na b\\c 1", true, 0},
    {"__LINE__ counts from 0", "__LINE__\n__LINE__", "0\n1", true, 0},
    {"__LINE__ inside a macro body", "#define L __LINE__\n\nL", "\n\n2", true, 0},
    {"directive words outside directives are plain text", "include else endif", "include else endif", true, 0},
    {"strings keep comments and macro names", "#define A 1\n\"A // x\" A", "\n\"A // x\" 1", true, 0},
    {"backslash does not escape a quote", "#define A 1\n\"x\\\" A \"A\"", "\n\"x\\\" 1 \"A\"", true, 0},
    {"line comment", "a // b A\nc", "a \nc", true, 0},
    {"block comment keeps its line breaks", "a/* x\ny\n*/b\nc", "a\n\nb\nc", true, 0},
    {"/*/ does not close a comment", "a/*/ x */b", "ab", true, 0},
    {"#define continued by a backslash", "#define A 1 \\\n 2\nA", "\n\n1  2", true, 0},
    {"comment inside a #define body", "#define A 1 /* x\ny */ 2\nA", "\n\n1  2", true, 0},
    {"# in the middle of a line is text", "a # b", "a # b", true, 0},
    {"ifdef of an undefined name", "#ifdef X\na\n#endif\nb", "\nb", true, 0},
    {"ifdef with else", "#ifdef X\na\n#else\nc\n#endif\nb", "\nc\n\nb", true, 0},
    {"ifndef", "#ifndef X\na\n#endif\nb", "\na\n\nb", true, 0},
    {"ifdef of a defined name", "#define X\n#ifdef X\na\n#else\nc\n#endif", "\n\na\n", true, 0},
    {"nested active conditionals", "#define X\n#ifdef X\n#ifndef Y\na\n#endif\n#endif\nb", "\n\n\na\n\n\nb", true, 0},
    {"directives of an inactive branch are text", "#ifdef X\n#define A 1\n#endif\nA", "\nA", true, 0},
    {"second #else: error 12", "#ifdef X\n#else\n#else\n#endif", "", false, 12},
    {"stray #endif: error 6", "a\n#endif\nb", "a\n", false, 6},
    {"stray #else: error 6", "#else", "", false, 6},
    {"unknown directive: error 7", "#pragma x", "", false, 7},
    {"blank after #: error 7", "# define A 1", "", false, 7},
    {"end of input inside a conditional fails", "#ifdef X\na", "", false, 0},
    {"conditional inside an inactive branch ends it early", "#ifdef X\n#ifdef Y\n#endif\n#endif\n", "\n", false, 6},
    {"#ifdef without a name: error 11", "#ifdef (", "", false, 11},
    {"#undef without a name: error 11", "#undef 1", "", false, 11},
    {"#define with an open parameter list: error 4", "#define F(x 1\nF", "", false, 4},
    {"#include without a quote: error 2", "#include x", "", false, 2},
    {"#include in the text form: error 1", "#include \"x\"", "", false, 1},
};

TEST(PreprocText, Cases) {
  banktest::Lines lines; // keeps report lines out of the test output
  for (const TextCase &c : TextCases) {
    pptest::Result r = RunText(c.input);
    EXPECT_EQ(r.ok, c.ok) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
    if (c.ok) {
      EXPECT_EQ(r.text, c.output) << c.what;
    }
  }
}

TEST(PreprocText, IncludeInTextFormIsReported) {
  banktest::Lines lines;
  EXPECT_FALSE(RunText("#include \"x\"").ok);
  EXPECT_TRUE(lines.Has("report: #include directive not supported here"));
}

TEST(PreprocText, FileNameOfTextFormIsTheText) {
  EXPECT_EQ(RunText("__FILE__").text, "\"__FILE__\"");
}

TEST(PreprocText, LongIdentifierIsSplitButStillCopied) {
  std::string name(300, 'a');
  EXPECT_EQ(RunText(name).text, name);
}

TEST(PreprocText, MacrosPersistAcrossRunsOfOneObject) {
  StringPreprocessor pp;
  QOStrStream out;
  ASSERT_TRUE(pp.Process(&out, "#define A 5\n"));
  ASSERT_TRUE(pp.Process(&out, "A"));
  EXPECT_EQ(pptest::Output(out), "\n5");
}

TEST(PreprocText, PredefinedSymbols) {
  StringPreprocessor pp;
  pp.Define("A", "x");
  pp.Define("B", nullptr);
  QOStrStream out;
  ASSERT_TRUE(pp.Process(&out, "A[B]"));
  EXPECT_EQ(pptest::Output(out), "x[]");
}

// A predefined macro called again in later runs, then given another body,
// and a defined one called inside its own arguments before and after it is
// defined again: every call reads the body the macro has at that call.
TEST(PreprocText, MacroBodiesReadAsTheyAreAtEachCall) {
  StringPreprocessor pp;
  pp.Define("A", "x");
  pp.Define("E", nullptr);
  QOStrStream first;
  ASSERT_TRUE(pp.Process(&first, "A E A[E]A"));
  EXPECT_EQ(pptest::Output(first), "x  x[]x");
  pp.Define("A", "yz");
  QOStrStream second;
  ASSERT_TRUE(pp.Process(&second, "A A\n#define F(v) (v A)\nF(F(1))\n#define F(v) <v>\nF(F(2))A"));
  EXPECT_EQ(pptest::Output(second), "yz yz\n\n((1 yz) yz)\n\n<<2>>yz");
}

TEST(PreprocText, BodyTokensReadTheSameAtEveryCallAndAfterANewBody) {
  // Bodies with tokens that are read with effects (line feeds, joined
  // lines, dropped carriage returns, a slash, names cut at 127 characters)
  // beside plain ones, each called three times; then the same names get
  // bodies of the same length with other tokens, through both ways a body
  // is set.
  const std::string cut(130, 'n');
  StringPreprocessor pp;
  pp.Define("B", "k\n__LINE__ p\rq r/s\\\nt a##b \"w A\" A");
  pp.Define("A", "1");
  QOStrStream first;
  const std::string firstText = "#define F(a,b) [a##b #a \"a\" a/b " + cut + " b]\nB B\nB F(x,y)F(x,y)F(x,y)";
  ASSERT_TRUE(pp.Process(&first, firstText.c_str()));
  std::string call = "[xy \"x\" \"a\" x/y " + cut + " y]";
  EXPECT_EQ(pptest::Output(first),
            "\nk\n2 pq r/st ab \"w A\" 1 k\n4 pq r/st ab \"w A\" 1\nk\n5 pq r/st ab \"w A\" 1 " + call + call + call);
  pp.Define("B", "k __LINE__\np q\rr/s\\\nta ##b \"w A\" A");
  QOStrStream second;
  const std::string secondText = "B B B\n#define F(a,b) (b a##a #b \"b\" b/a" + cut + "  a)\nF(x,y)F(x,y)F(x,y)";
  ASSERT_TRUE(pp.Process(&second, secondText.c_str()));
  call = "(y xx \"y\" \"b\" y/a" + cut + "  x)";
  EXPECT_EQ(pptest::Output(second),
            "k 0\np qr/sta b \"w A\" 1 k 1\np qr/sta b \"w A\" 1 k 3\np qr/sta b \"w A\" 1\n\n" + call + call + call);
}

// A call outside any other call is expanded straight from the text when its
// body and arguments are plain; the same call as the argument of another
// macro goes through the argument collection. Both must write the same.
TEST(PreprocText, CallsExpandAsTheyDoInsideAnotherCall) {
  const std::string cut(127, 'n');
  const struct {
    const char *defines;
    std::string calls;
    std::string output; // of the calls alone
  } cases[] = {
      {"#define F(a,b) [a|b]\n", "F(1,2)F( x , y )F(0x10,z9)F(,)", "[1|2][ x | y ][0x10|z9][|]"},
      {"#define F(a,b) #a a##b \"a b, #a\" <a> ## (b)\n", "F(p,q)F(1 2,3)",
       "\"p\" pq \"a b, #a\" <p>  (q)\"1 2\" 1 23 \"a b, #a\" <1 2>  (3)"},
      {"#define F(x,x) [x]\n", "F(1,2)", "[2]"},
      {"#define F(a,b) [a|b]\n", "F((1,2),(3))F(#,##)F(<a>,\x80-!)", "[(1,2)|(3)][#|##][<a>|\x80-!]"},
      {"#define M m\n#define F(a) a M\n", "F(1)F(2)", "1 m2 m"},
      {"#define M m\n#define F(a) [a]\n", "F(M)F(x M y)F(__LINE__)", "[m][x m y][3]"},
      {"#define F(a) [a __LINE__ zz]\n", "F(1)", "[1 2 zz]"},
      {"#define F(a) [a]\n", "F(" + cut + ")F(" + cut + "x)", "[" + std::string(cut) + "][" + cut + "x]"},
      {"#define F(a) [a]\n", "F(x\r)F(\"s,t\")F(a/b)F(a\\b)", "[x][\"s,t\"][a/b][a\\b]"},
      {"#define F(a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q) a q\n", "F(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)", "1 17"},
      {"#define F(a) <a>\n#define G(a,b) F(a)b\n", "G(1,2)F(G(3,4))", "<1>2<<3>4>"},
  };
  for (const auto &c : cases) {
    const std::string head = std::string("#define I(v) v\n") + c.defines;
    pptest::Result top = RunText(head + c.calls);
    pptest::Result inside = RunText(head + "I(" + c.calls + ")");
    std::string lines(std::count(head.begin(), head.end(), '\n'), '\n');
    EXPECT_TRUE(top.ok && inside.ok) << c.calls;
    EXPECT_EQ(top.error, 0) << c.calls;
    EXPECT_EQ(top.text, lines + c.output) << c.calls;
    EXPECT_EQ(inside.text, top.text) << c.calls;
  }
}

// Plain code and strings are passed over several bytes a step where they
// can be: every byte value at every place of such a step reads at the top
// level (copied in runs) as inside a macro argument (read token by token).
TEST(PreprocText, EveryByteInCodeAndStringsReadsAsInsideAnArgument) {
  for (int k = 0; k < 34; ++k) {
    for (int c = 1; c < 256; ++c) {
      const std::string pad(k, 'a'), digits(k, '1');
      std::vector<std::string> texts;
      if (c != '"') texts.push_back("s = \"" + pad + static_cast<char>(c) + "b\\\" t \"v\" u;");
      // (Blanks after a line feed are dropped at the top level only.)
      if (c != '"' && c != ',' && c != '(' && c != ')' && c != '\n')
        texts.push_back("v = " + digits + static_cast<char>(c) + "2 w" + pad + static_cast<char>(c) + " x;");
      for (const std::string &text : texts) {
        pptest::Result top = RunText("#define I(v) v\n" + text);
        pptest::Result inside = RunText("#define I(v) v\nI(" + text + ")");
        ASSERT_TRUE(top.ok && inside.ok) << k << " " << c << " " << text;
        ASSERT_EQ(top.text, inside.text) << k << " " << c << " " << text;
      }
    }
  }
}

// The expansion worked out from a body follows every new body of the macro
// and every newly defined name that a name of the body may now be.
TEST(PreprocText, CallsFollowNewBodiesAndNewlyDefinedNames) {
  StringPreprocessor pp;
  QOStrStream first;
  ASSERT_TRUE(pp.Process(&first, "#define F(a) [a wide]\nF(1)\n#define wxde 0\nF(2)\n#define wide 9\nF(3)\n"
                                 "#undef wide\nF(4)\n#define F(b) (b)\nF(5)"));
  EXPECT_EQ(pptest::Output(first), "\n[1 wide]\n\n[2 wide]\n\n[3 9]\n\n[4 wide]\n\n(5)");
  pp.Define("F", "obj");
  QOStrStream second;
  ASSERT_TRUE(pp.Process(&second, "F(6)\n#define F(a,b) {b a}\nF(7,8)"));
  EXPECT_EQ(pptest::Output(second), "obj(6)\n\n{8 7}");
  pp.Define("G", "g");
  QOStrStream third;
  ASSERT_TRUE(pp.Process(&third, "#define H(a) a G\nH(1)\n#define G(a) a\nH(2)"));
  EXPECT_EQ(pptest::Output(third), "\n1 g\n\n2 ") << "G, now with parameters, is called without them";
}

TEST(PreprocText, CallsNearTheSizeLimitStopWhereTheLimitIsPassed) {
  // The doubling calls write most of what the text may write; one of the
  // thousands of calls after them passes the limit partway through.
  testsupport::DebugCapture log;
  std::string text = "// pad\n#define D(x) x x\n#define W(a) " + std::string(1000, 'w') + " a\n";
  for (int i = 0; i < 17; ++i) text += "D(";
  text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + std::string(17, ')') + "\n";
  std::string calls;
  for (int i = 0; i < 3000; ++i) calls += "W(1) ";
  pptest::Result r = RunText(text + calls + "\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text.size(), size_t(5879073));
  EXPECT_TRUE(log.Has("Preprocessor: macro expansion produced more than 8 MB")) << log.Text();
}

TEST(PreprocText, DeepNestingFailsInsteadOfOverflowing) {
  banktest::Lines lines;
  std::string conditionals;
  for (int i = 0; i < 20000; ++i) conditionals += "#ifndef X\n";
  EXPECT_FALSE(RunText(conditionals).ok);

  std::string calls = "#define F(x) x\n";
  for (int i = 0; i < 20000; ++i) calls += "F(";
  pptest::Result r = RunText(calls);
  EXPECT_FALSE(r.ok);
}

// Each call doubles its argument.
std::string DoublingCalls(int depth, size_t padding) {
  std::string text = "// " + std::string(padding, '-') + "\n#define D(x) x x\n";
  for (int i = 0; i < depth; ++i) text += "D(";
  text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < depth; ++i) text += ")";
  return text + "\n";
}

TEST(PreprocText, ExponentialExpansionStopsAtTheSizeLimit) {
  // Forty nested calls would write about 10^13 bytes. A short text stops
  // at the base amount with a report instead of exhausting memory.
  testsupport::DebugCapture log;
  pptest::Result r = RunText(DoublingCalls(40, 0));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(log.Has("Preprocessor: macro expansion produced more than 8 MB")) << log.Text();
}

TEST(PreprocText, ALongerTextMayWriteMore) {
  // About 28 MB of calls and collected arguments: past what a short text may
  // write, inside what 400 kB of text may.
  testsupport::DebugCapture log;
  EXPECT_FALSE(RunText(DoublingCalls(19, 0)).ok);
  pptest::Result r = RunText(DoublingCalls(19, 400000));
  EXPECT_TRUE(r.ok) << log.Text();
  EXPECT_GT(r.text.size(), size_t(26) << 19) << "the whole expansion";
}

} // namespace
