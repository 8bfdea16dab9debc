# Sourced by tools/run-tests.sh: points name lookups at the fake name server on 127.0.0.1, in the
# caller's own mount namespace only.
#   tether_point_resolver NETDIR [ETC]
# Writes NETDIR/resolv.conf and NETDIR/hosts and binds each over ETC's file of that name (ETC is
# /etc; the script's own test names a folder of its own). A file ETC lacks is left alone: without
# resolv.conf the resolver asks 127.0.0.1 already, and without hosts there is no name of its to
# override. The short time-out is also put in RES_OPTIONS, which the resolver reads whatever
# resolv.conf holds, so that the name the fake server never answers fails within about a second.
# Fails when a file that is there could not be bound.
tether_point_resolver() {
  local netdir=$1 etc=${2:-/etc} name
  mkdir -p "$netdir"
  printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$netdir/resolv.conf"
  printf '127.0.0.1 localhost\n' >"$netdir/hosts"
  export RES_OPTIONS="timeout:1 attempts:1"
  for name in resolv.conf hosts; do
    [ -e "$etc/$name" ] || continue
    mount --bind "$netdir/$name" "$etc/$name" || return 1
  done
}
