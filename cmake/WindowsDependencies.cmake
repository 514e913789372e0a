# The libraries of the Windows build (scripts/windows-build.sh builds them into prefixes listed
# in CMAKE_FIND_ROOT_PATH), as the same imported targets the Linux build finds. Everything is
# linked statically: the executables need no DLL beside them.
enable_language(RC)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED CONFIG)
find_package(pugixml REQUIRED CONFIG)

find_path(TALLOWMERE_BOOST_INCLUDE_DIR boost/regex.hpp REQUIRED)
find_library(TALLOWMERE_BOOST_REGEX_LIBRARY boost_regex REQUIRED)
add_library(Boost::regex STATIC IMPORTED)
set_target_properties(Boost::regex PROPERTIES
    IMPORTED_LOCATION ${TALLOWMERE_BOOST_REGEX_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TALLOWMERE_BOOST_INCLUDE_DIR}
    INTERFACE_COMPILE_DEFINITIONS BOOST_ALL_NO_LIB)

find_path(TALLOWMERE_XLSXWRITER_INCLUDE_DIR xlsxwriter.h REQUIRED)
find_library(TALLOWMERE_XLSXWRITER_LIBRARY xlsxwriter REQUIRED)
add_library(PkgConfig::XLSXWRITER STATIC IMPORTED)
set_target_properties(PkgConfig::XLSXWRITER PROPERTIES
    IMPORTED_LOCATION ${TALLOWMERE_XLSXWRITER_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TALLOWMERE_XLSXWRITER_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

find_path(TALLOWMERE_SQLITE3_INCLUDE_DIR sqlite3.h REQUIRED)
find_library(TALLOWMERE_SQLITE3_LIBRARY sqlite3 REQUIRED)
add_library(PkgConfig::SQLITE3 STATIC IMPORTED)
set_target_properties(PkgConfig::SQLITE3 PROPERTIES
    IMPORTED_LOCATION ${TALLOWMERE_SQLITE3_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TALLOWMERE_SQLITE3_INCLUDE_DIR})

find_path(TALLOWMERE_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${TALLOWMERE_JSON_INCLUDE_DIR})

find_path(TALLOWMERE_HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${TALLOWMERE_HTTPLIB_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES "ws2_32;crypt32")

# The C and C++ runtimes and the threads library inside each executable.
add_link_options(-static -static-libgcc -static-libstdc++)
