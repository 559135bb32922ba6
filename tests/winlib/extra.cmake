# The document and view tests make a form view from the program's dialog templates.
if(DOVI_WINDOWS AND TARGET winlib_docview_gui)
  target_sources(winlib_docview_gui PRIVATE ${DOVI_ROOT}/res/dovi.rc)
endif()
