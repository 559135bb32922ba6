# The skin's tests read the made skin with the engine's own readers.
foreach(test IN ITEMS assets_skin assets_card_faces)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE dovi_engine)
    add_dependencies(${test} dovi_skin)
  endif()
endforeach()
