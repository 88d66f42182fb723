#!/usr/bin/env bash
# The layer rules of the source tree. Each rule says which files may include or call a library or a folder; the
# few files a rule lets through are listed beside it with the reason. Prints every break and exits 1 when there is
# one. testkit/, tests/, bench/ and tools/ drive the layers from outside and are bound by none of these rules.
#
#  host     SDL, EGL and POSIX headers and calls only in OS/.
#  gl       OpenGL ES only in the render back end (Code/render/Rq*, Dxt*) and OS/'s GL view and UI overlay.
#  openal   OpenAL only in Code/audio and OS/.
#  platform The platform functions (OS/Os*, OS/ui/) include only each other: nothing of Code/, online/,
#           appsengine/ or the application shell (the rest of OS/).
#  scene    The scene library (Code/scene/Sg*) includes only itself and the graphics device it draws through
#           (Code/render's Emu*, Gl*, Rq*, SgDevice*, GameAlloc, VisualQuality) and the platform.
#  render   Code/render includes nothing of the camera (Code/camera) or the world effects (Code/worldfx).
#  log      Code/, online/ and appsengine/ write no diagnostics of their own (stderr, stdout, printf): they log
#           through OsLogString / OsLogFormat (OS/OsLog.h).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

# Allowed breaks: "rule file reason". The render files listed read camera and world-effects state that their
# drawing depends on (distance multipliers, detail setting, weather and colour-cycle values, the car reflection pass).
allowed=(
  "render Code/render/ModelRenderCallbacks.cpp the model callbacks scale draw distances by the camera's multipliers and detail setting"
  "render Code/render/GamePlugins.cpp the vehicle visibility callbacks scale their far distance by the camera's second multiplier"
  "render Code/render/RenderLists.cpp the faded list is drawn by the camera's detail setting"
  "render Code/render/SceneLights.cpp the scene lights take their colours from the weather and the colour cycle"
  "render Code/render/SceneUtils.cpp the default render states take the fog colour from the colour cycle"
  "render Code/render/RenderServices.cpp the fog is set from a colour-cycle record"
  "render Code/render/GamePipelines.cpp the car reflection options bind the reflection pass's texture and skip while it renders"
)

breaks=0
declare -A used=()
report() { # rule file line text
  local entry allowedRule allowedFile
  for entry in "${allowed[@]}"; do
    read -r allowedRule allowedFile _ <<<"$entry"
    if [ "$allowedRule" = "$1" ] && [ "$allowedFile" = "$2" ]; then
      used["$1 $2"]=1
      return
    fi
  done
  echo "layer rule '$1' broken: $2:$3: $4"
  breaks=$((breaks + 1))
}

# Lines of the given files that match an extended regular expression and not the exception expression (comments
# left out), each reported under the rule.
check() { # rule regex except files...
  local rule=$1 regex=$2 except=$3
  shift 3
  [ $# -eq 0 ] && return
  local hit file line text
  while IFS= read -r hit; do
    file=${hit%%:*}
    hit=${hit#*:}
    line=${hit%%:*}
    text=${hit#*:}
    [ -n "$except" ] && echo "$text" | grep -qE "$except" && continue
    report "$rule" "$file" "$line" "$(echo "$text" | sed 's/^[[:space:]]*//')"
  done < <(grep -nE "$regex" "$@" /dev/null | grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*)')
}

sources() { # folders... -> C and C++ sources below them
  find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp' \) 2>/dev/null | sort
}
only() { printf '%s\n' "${@:2}" | grep -E "$1"; }
but() { printf '%s\n' "${@:2}" | grep -vE "$1"; }

mapfile -t engine < <(sources Code online appsengine)
mapfile -t os < <(sources OS)
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
call='(^|[^A-Za-z0-9_:.>])'

# strings.h is left out: its case-blind compares are plain string routines, not host services.
posix='unistd|pthread|semaphore|sched|fcntl|dirent|dlfcn|poll|netdb|ifaddrs|termios|syslog|pwd|grp|spawn|glob|libgen'
posix="$posix|sys/[a-z_]+|arpa/[a-z_]+|netinet/[a-z_]+|net/[a-z_]+"
check host "$include<(SDL2?/|SDL\.h|EGL/|($posix)\.h>)" '' "${engine[@]}"
check host "$call(SDL_[A-Za-z0-9_]+|egl[A-Z][A-Za-z0-9]*|pthread_[a-z_]+|sem_(init|wait|post|destroy|timedwait)|clock_gettime|usleep|nanosleep)[[:space:]]*\(" '' "${engine[@]}"

mapfile -t files < <(but '^(Code/render/(Rq|Dxt)[A-Za-z0-9_]*\.(cpp|h)|OS/EAGLView\.cpp|OS/ui/UiOverlay\.cpp)$' "${engine[@]}" "${os[@]}")
check gl "$include<(GLES[0-9]*/|GL/|KHR/)" '' "${files[@]}"

mapfile -t files < <(but '^Code/audio/' "${engine[@]}")
check openal "$include<(AL/|al\.h|alc\.h)" '' "${files[@]}"

mapfile -t files < <(only '^OS/(Os[A-Za-z0-9_]*\.(cpp|h)|ui/)' "${os[@]}")
check platform "$include\"" '"OS/(Os[A-Za-z0-9_]*\.h|ui/)' "${files[@]}"

mapfile -t files < <(only '^Code/scene/Sg' "${engine[@]}")
check scene "$include\"" '"(Code/scene/Sg|Code/render/(Emu|Gl|Rq|SgDevice|GameAlloc|VisualQuality)|OS/Os)' "${files[@]}"

mapfile -t files < <(only '^Code/render/' "${engine[@]}")
check render "$include\"Code/(camera|worldfx)/" '' "${files[@]}"

check log "(std::)?(fprintf|vfprintf)[[:space:]]*\([[:space:]]*(stderr|stdout)|(std::)?(fputs|fputc|putc|fwrite)[[:space:]]*\([^;]*,[[:space:]]*(stderr|stdout)[[:space:]]*\)|std::(cerr|cout|clog)\b|$call(printf|puts|perror|vprintf)[[:space:]]*\(" '' "${engine[@]}"

# An exception that nothing needs any more is dropped from the list.
for entry in "${allowed[@]}"; do
  read -r allowedRule allowedFile _ <<<"$entry"
  if [ -z "${used["$allowedRule $allowedFile"]:-}" ]; then
    echo "layer rule '$allowedRule': $allowedFile is listed as allowed but breaks nothing; remove it from the list"
    breaks=$((breaks + 1))
  fi
done

if [ "$breaks" -gt 0 ]; then
  echo "check_layers: $breaks layer rule breaks"
  exit 1
fi
echo "check_layers: every layer rule holds"
