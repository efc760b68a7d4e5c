# Where the patched xdg-desktop-portal-wlr is cached (sourced by build-xdpw.sh and test-desktop.sh).
if [ "$(id -u)" = 0 ]; then
  XDPW_CACHE=${CAPTURO_XDPW_CACHE:-/var/cache/orvanta-capturo/xdpw}
else
  XDPW_CACHE=${CAPTURO_XDPW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvanta-capturo/xdpw}
fi
XDPW=$XDPW_CACHE/0.7.0-shm-only/xdg-desktop-portal-wlr
