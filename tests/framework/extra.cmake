# The wait dialog's test needs the program's dialog templates.
if(DOVI_WINDOWS AND TARGET framework_fw_commthread_gui)
  target_sources(framework_fw_commthread_gui PRIVATE ${DOVI_ROOT}/res/dovi.rc)
endif()
