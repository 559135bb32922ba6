# These Windows tests need the program's resources (dialog templates, the default portrait icon).
foreach(t framework_fw_commthread_gui framework_fw_gameapp)
  if(DOVI_WINDOWS AND TARGET ${t})
    target_sources(${t} PRIVATE ${DOVI_ROOT}/res/dovi.rc)
  endif()
endforeach()
