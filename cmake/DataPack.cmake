# kw_data_pack_rules(<tool> <folder>): the default data pack written into
# <folder> by <tool> (the make_data_pack target or a program path).
#
#   data_pack        (part of every build) writes the pack whenever the tool
#                    changed; a file its user changed since the last write is
#                    kept, and the build names it
#   reset_data_pack  (on request: make reset-pack) writes every file of the
#                    default pack again, the user's changes included
function(kw_data_pack_rules tool folder)
  set(stamp ${CMAKE_BINARY_DIR}/data_pack.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${tool} ${folder}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${tool}
    COMMENT "Writing the default data pack (files changed by hand are kept)")
  add_custom_target(data_pack ALL DEPENDS ${stamp})
  add_custom_target(reset_data_pack
    COMMAND ${tool} --reset ${folder}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${tool}
    COMMENT "Writing the default data pack again, over files changed by hand")
endfunction()
