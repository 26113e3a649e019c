# Read by CTest after the test suites are discovered. The battle tests run two
# game processes that bind the game's own ports (TCP from 5555 up, UDP 5558 for
# discovery), so two of them must not overlap; each plays several battles.
foreach(test BattleEndToEnd.JoinByDiscoveryAndByAddressOnTwoSqliteFiles
             BattleRegistry.GuestJoinsByCodeAndEachBattleIsRecordedOnce
             CrossPlatformBattle.WindowsHostsUnderWineAndLinuxJoinsByAddress)
  list(FIND wt_tests_e2e_TESTS ${test} in_e2e)
  list(FIND wt_tests_db_TESTS ${test} in_db)
  if(NOT in_e2e EQUAL -1 OR NOT in_db EQUAL -1)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK game_ports TIMEOUT 1200)
  endif()
endforeach()

# Two signed-in games watched for any knock on the database's usual port
# (3306 on loopback): alone, so that no other test's try of a database knocks.
set(alone BattlesThroughTheGameServer.TwoSignedInGamesBattleGetRatedAndNeverKnowADatabase)
list(FIND wt_tests_e2e_TESTS ${alone} in_e2e)
if(NOT in_e2e EQUAL -1)
  set_tests_properties(${alone} PROPERTIES RUN_SERIAL TRUE)
endif()
