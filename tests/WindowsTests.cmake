# The engine's tests built for Windows (scripts/windows-build.sh) and run under Wine, labelled
# "windows". Left out, as they need what only Linux has here:
#   net, collect, package, cli, simulator tests: the marketplace simulator and the loopback TLS
#     servers (OpenSSL, not built for Windows), child processes started with fork;
#   app tests other than the file writer's and the record files', FileWriteTest: flock, fork,
#     rlimits, signals;
#   XmlHostileInputTest: mmap guard pages; settings OptionsTest: POSIX modes and chmod;
#   GbkTest, XmlConcurrencyTest: compare with glibc's iconv.
add_library(tallowmere_test_support STATIC support/TempDir.cpp)
target_link_libraries(tallowmere_test_support PUBLIC tallowmere_engine GTest::gtest)
target_include_directories(tallowmere_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)

set(TALLOWMERE_TEST_TIMEOUT 120)
# Built on Linux, run under Wine: the sources' folder as Wine's Z: drive shows it.
set(sources ${PROJECT_SOURCE_DIR})
if(CMAKE_HOST_UNIX)
    set(sources Z:${PROJECT_SOURCE_DIR})
endif()
add_custom_target(tallowmere_windows_tests)

# tallowmere_add_windows_test(NAME sources...): one test program, one CTest test that runs all of
# its cases in one start of Wine (a start of Wine for each case would take minutes).
function(tallowmere_add_windows_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tallowmere_engine tallowmere_program
        tallowmere_test_support GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        TALLOWMERE_TEST_DATA="${sources}/tests/data")
    add_dependencies(tallowmere_windows_tests ${name})
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS windows TIMEOUT ${TALLOWMERE_TEST_TIMEOUT})
endfunction()

set(here ${CMAKE_CURRENT_SOURCE_DIR})
tallowmere_add_windows_test(text_tests ${here}/text/DigestTest.cpp ${here}/text/TextOpsTest.cpp)
tallowmere_add_windows_test(rules_tests ${here}/rules/PriceRuleTest.cpp
    ${here}/rules/RulesOptionsTest.cpp ${here}/rules/TitleRulesTest.cpp)
tallowmere_add_windows_test(xml_tests ${here}/xml/CdataSectionsTest.cpp
    ${here}/xml/OfferAnswerTest.cpp ${here}/xml/XmlDocumentLoadTest.cpp
    ${here}/xml/XmlDocumentPathTest.cpp ${here}/xml/XmlEncodingTest.cpp
    ${here}/xml/XmlPathTest.cpp)
target_compile_definitions(xml_tests PRIVATE XML_TEST_DATA="${sources}/tests/xml/data")
tallowmere_add_windows_test(settings_tests ${here}/settings/IniFileTest.cpp
    ${here}/settings/SavePathTest.cpp)
tallowmere_add_windows_test(file_write_windows_tests ${here}/app/FileWriteWindowsTest.cpp
    ${here}/app/RecordFileTest.cpp)
