# The skin's test reads the made skin with the engine's own readers.
if(TARGET assets_skin)
  target_link_libraries(assets_skin PRIVATE dovi_engine)
  add_dependencies(assets_skin dovi_skin)
endif()
