// Strings with an @ prefix beside plain ones, also in nested arrays.
class CfgModels { class box { sections[] = {@"a", "b", {@"c", 2}}; e = @"1+1"; t = "x"; }; };
