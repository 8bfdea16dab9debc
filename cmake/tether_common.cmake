# What the Windows build and the native build of the text rules share: the warnings, and the one
# list of the text rules (files that include no Windows headers, relative to the source root).
set(TETHER_WARNINGS -Wall -Wextra -Wshadow -Wformat=2 -Wformat-security -Wcast-qual -Wundef -Werror)

set(TETHER_RULE_SOURCES
  common/text_rules.cpp
  report/status_formats.cpp
  report/tray_tip.cpp
  probe/program_command.cpp
  probe/window_title.cpp
  probe/winsock_texts.cpp
  probe/service_texts.cpp
  probe/service_table.cpp
  buttons/button_entry.cpp
  controls/help_topics.cpp
  app/switches.cpp
  app/version_record.cpp
  probe/probe_history.cpp
  common/place_rule.cpp
  probe/probe_log.cpp
  probe/link_notices.cpp
  probe/route_trace.cpp
  history/probe_span.cpp
)

# The program's own code, and the layers it shares with the tests, are built lean: no exceptions or
# run-time type information (nothing here throws or asks a type) and function-local statics made
# without a lock (the program has one thread that makes them). Exceptions, or a locked static,
# bring the exception machinery and its threads library back: about 145 KB. A section per
# function and datum (-ffunction-sections -fdata-sections) was tried: the program came out 9 KB
# larger, the link dropping almost nothing that the whole-object link keeps. Nothing of ours throws,
# so no frame of ours needs unwind tables (.eh_frame, about 11 KB of the program as shipped); a
# debugging build still gets its frames described in the debugging information. No frame pointer
# either (the debugging information describes the frames): about 2 KB.
# The objects carry the compiler's own form beside their code (-flto -ffat-lto-objects): the program
# is linked from the former as one whole (TETHER_WHOLE_PROGRAM_LINK), which drops and merges what
# no single file could (about 18 KB of the program as shipped); the tests link the code as it is.
# In one partition: split into several, this compiler (GCC 12, size-optimised) stops with an
# internal error in binds_to_current_def_p where an inline member reaches two partitions.
set(TETHER_LEAN -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables
  -fomit-frame-pointer -flto -ffat-lto-objects)
set(TETHER_WHOLE_PROGRAM_LINK -flto=auto -flto-partition=one)
