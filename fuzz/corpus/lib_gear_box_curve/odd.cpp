// Curve arrays mixing numbers, strings and nested arrays; 1e39 exceeds a float's range.
gearBox[] = {1, {2}, "x"};
inputTurnCurve[] = {{"x", {0}}, {1e39, {}}, {5, {1, 2, 3}, 4}};
