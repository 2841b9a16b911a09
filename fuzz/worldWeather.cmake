# Fuzz target of the world's starting weather and clock and its weather step
# (lib/World): world classes of any "startWeather", "forecastWeather",
# "startFog", "forecastFog", "startTime", "startDate", "latitude" and
# "longitude".
ct_fuzz(lib_world_weather SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/worldWeatherFuzz.cpp DEPS Lib ct_test_support)
