# The proxy socket's test runs against real proxy servers that its runner starts on 127.0.0.1.
if(DOVI_WINDOWS)
  dovi_program(zel_proxysocket SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32/proxy_wine.cpp
               LINKS dovi_zel_win32 gtest_main)
  add_test(NAME zel_proxysocket
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/proxy/run-proxies.sh ${CMAKE_BINARY_DIR} $<TARGET_FILE:zel_proxysocket>)
  set_tests_properties(zel_proxysocket PROPERTIES TIMEOUT 300)
  dovi_wine_test_properties(zel_proxysocket)
endif()
