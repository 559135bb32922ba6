# These Windows tests need the program's resources (dialog templates, the default portrait icon).
foreach(t framework_fw_commthread_gui framework_fw_gameapp framework_fw_msgbox_gui framework_fw_frame_gui)
  if(DOVI_WINDOWS AND TARGET ${t})
    target_sources(${t} PRIVATE ${DOVI_ROOT}/res/dovi.rc)
  endif()
endforeach()
# These tests write the hall's brnq.ini into the prefix's system folder, as the end-to-end tests do.
foreach(t framework_freefuncs_gui framework_fw_gameapp)
  if(DOVI_WINDOWS AND TARGET ${t})
    set_property(TEST ${t} APPEND PROPERTY RESOURCE_LOCK dovi_hall_files)
  endif()
endforeach()
# The frame test loads the skin library from its own folder.
if(DOVI_WINDOWS AND TARGET framework_fw_frame_gui AND TARGET lqSkin)
  add_dependencies(framework_fw_frame_gui lqSkin)
endif()
# The window controls' tests that load dialogs and menus of their own.
foreach(t framework_controls_noticepopupdlg_gui framework_controls_ownerdrawmenu_gui)
  if(DOVI_WINDOWS AND TARGET ${t})
    target_sources(${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/controls/win32/controls_test.rc)
  endif()
endforeach()
# The window controls in real windows: seconds each; a hang ends soon.
foreach(t chatrichedit fixhtmlview gamelistctrl linklabel noticepopupdlg ownerdrawbutton ownerdrawmenu
          skinsplitterwnd tabstripctrl)
  if(DOVI_WINDOWS AND TEST framework_controls_${t}_gui)
    set_tests_properties(framework_controls_${t}_gui PROPERTIES TIMEOUT 120)
  endif()
endforeach()
# The JPEG writer's test reads its files back with the engine's picture decoder.
if(TARGET framework_jpegwriter)
  target_link_libraries(framework_jpegwriter PRIVATE dovi_engine)
endif()
# The panes' and boxes' tests: the program's menus and dialogs, the skin library beside them, the
# engine's picture decoder for the screenshots.
foreach(t framework_fw_skin_gui framework_fw_panes_gui)
  if(DOVI_WINDOWS AND TARGET ${t})
    target_sources(${t} PRIVATE ${DOVI_ROOT}/res/dovi.rc)
    target_link_libraries(${t} PRIVATE dovi_engine)
    if(TARGET lqSkin)
      add_dependencies(${t} lqSkin)
    endif()
  endif()
endforeach()
