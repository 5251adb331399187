#!/bin/sh
# Each folder includes headers only from its own layer and the layers below
# it: screen < effects < forms < app < harness; tools stand on all of those
# but not on tests; the spool (spool/) stands on itself alone, the network
# host (host/) on the spool, and zymapp-spool (spoolctl/) on the spool and
# screen/'s code page 437 table. Prints every include that reaches up and
# fails if any does.
cd "$1" || exit 2
status=0
check() {
  folder=$1
  allowed=$2
  for include in $(grep -HEo '^#include "[a-z_]+/' "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
                   sed 's/#include "//; s|/$||' | sort -u); do
    file=${include%%:*}
    layer=${include#*:}
    case " $allowed " in
      *" $layer "*) ;;
      *) echo "$file includes from $layer/" && status=1 ;;
    esac
  done
}
check screen "screen"
check effects "screen effects"
check forms "screen effects forms"
check app "screen effects forms app"
check harness "screen effects forms app harness"
check tools "screen effects forms app harness tools"
check spool "spool"
check host "spool host"
check spoolctl "screen spool spoolctl"
exit $status
