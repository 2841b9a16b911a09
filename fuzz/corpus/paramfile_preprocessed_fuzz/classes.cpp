// Nested classes with inheritance, mixed arrays and doubled quotes within a string.
class CfgVehicles
{
	class Car
	{
		maxSpeed = 100;
		name = "He said ""hi""";
		l[] = {1, 2.5, "s", {3}, @"e"};
	};
	class Truck: Car { access = 1; };
};
