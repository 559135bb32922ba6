# End-to-end tests: the stand-in hall starts dovi.exe against the stand-in server of the native
# build (DOVI_NATIVE_BUILD, the native build folder; the top-level Makefile passes build/native).
# They write the hall's brnq.ini into the prefix's system folder, so they run one at a time; their
# windows (the client's frame) share the screen with the *_gui tests.
dovi_wanted(game dovi_e2e_game)
if(DOVI_WINDOWS AND dovi_e2e_game AND TARGET dovi_standin_hall AND EXISTS ${DOVI_ROOT}/game/win32/winmain.cpp)
  set(DOVI_NATIVE_BUILD "${DOVI_ROOT}/build/native" CACHE PATH "native build folder with the stand-in server")
  foreach(case direct unquoted old_major old_minor server_newer_busy server_down proxy_down proxy_socks4
          proxy_socks4a proxy_socks5 proxy_http proxy_http_auth enter_refused looker short_cmdline server_closes
          server_closes_waiting hall_gone bad_enter_data wrong_hall_key
          hostile_server_breaks hostile_server_carries_on hostile_server_early hostile_server_sweep hostile_server_waiting
          hostile_hall_copydata hostile_hall_posts
          frame_runs notify_panes notify_boxes hall_blocks close_table disconnect_in_game notice_download
          game_requests game_resync game_notices game_rounds table_resumed main_window buttons close_question close_question_rounds skin_menu
          panes leave_request card_viewing score_board player_details game_chat
          round_drawn round_claims round_hu round_timeout round_notices round_resync referee_round
          round_restarted round_records_refused round_disconnect)
    add_test(NAME e2e_${case}
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-e2e.sh ${DOVI_NATIVE_BUILD} ${CMAKE_BINARY_DIR} ${case})
    set_tests_properties(e2e_${case} PROPERTIES TIMEOUT 900 RESOURCE_LOCK "dovi_hall_files;dovi_screen")
    dovi_wine_test_properties(e2e_${case})
  endforeach()
endif()
