# cloth_version: what every program that answers --version links. It carries the project's
# version (the VERSION of the top CMakeLists.txt) as the string CLOTH_VERSION, so there is one
# place to change it.
add_library(cloth_version INTERFACE)
target_compile_definitions(cloth_version INTERFACE CLOTH_VERSION="${PROJECT_VERSION}")
