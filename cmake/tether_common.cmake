# What the Windows build and the native build of the text rules share: the warnings, and the one
# list of the text rules (files that include no Windows headers, relative to the source root).
set(TETHER_WARNINGS -Wall -Wextra -Wshadow -Wformat=2 -Wformat-security -Wcast-qual -Wundef -Werror)

set(TETHER_RULE_SOURCES
  common/text_rules.cpp
  report/status_formats.cpp
  probe/program_command.cpp
  probe/winsock_texts.cpp
  probe/service_texts.cpp
  buttons/button_entry.cpp
  controls/help_topics.cpp
)
