# These Windows tests need the program's resources (dialog templates, the default portrait icon).
foreach(t framework_fw_commthread_gui framework_fw_gameapp framework_fw_msgbox_gui)
  if(DOVI_WINDOWS AND TARGET ${t})
    target_sources(${t} PRIVATE ${DOVI_ROOT}/res/dovi.rc)
  endif()
endforeach()
# This test writes the hall's brnq.ini into the prefix's system folder, as the end-to-end tests do.
if(DOVI_WINDOWS AND TARGET framework_freefuncs_gui)
  set_tests_properties(framework_freefuncs_gui PROPERTIES RESOURCE_LOCK dovi_hall_files)
endif()
