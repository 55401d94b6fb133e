# The picture controls' settings texts; the button source reader is built in
# on its own, so the target stays free of widgets.
vilo_fuzz(looks ${CMAKE_CURRENT_SOURCE_DIR}/looks.cpp DEPS vcomp_text platform_text)
target_sources(fuzz_looks PRIVATE ${PROJECT_SOURCE_DIR}/vcomp/looks/vGlyphSource.cpp)
target_include_directories(fuzz_looks PRIVATE ${PROJECT_SOURCE_DIR})
