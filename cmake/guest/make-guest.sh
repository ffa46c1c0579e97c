#!/bin/sh
# Makes the guest system in which 32-bit Windows programs run under wine where this machine's
# kernel can't run 32-bit programs itself: 64-bit Debian with its 32-bit architecture added,
# from Debian's packages alone. Writes into DIR its kernel, its initramfs (with the virtio
# and 9p modules) and its disk; guest.py boots them. Needs root, debootstrap and a mirror.
# Usage: make-guest.sh DIR [MIRROR]
set -eu
dir=$1 mirror=${2:-http://deb.debian.org/debian}
here=$(cd "$(dirname "$0")" && pwd)
root=$dir/root
rm -rf "$dir"
mkdir -p "$root"

debootstrap --variant=minbase --include=initramfs-tools,iproute2,kmod,python3,cmake bookworm "$root" "$mirror"
# The kernel's own maintainer scripts want /proc, /sys and /dev; they are let go however the
# scripts end.
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
trap 'umount "$root/dev" "$root/proc" 2>/dev/null || :' EXIT
printf '%s\n' virtio_pci virtio_blk virtio_net 9p 9pnet_virtio >>"$root/etc/initramfs-tools/modules"
chroot "$root" sh -eu -c '
  export DEBIAN_FRONTEND=noninteractive
  dpkg --add-architecture i386
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends linux-image-amd64 wine32:i386 >/dev/null
  apt-get clean'
umount "$root/dev" "$root/proc"
trap - EXIT

install -m 0755 "$here/guest-init" "$root/sbin/guest-init"
install -m 0755 "$here/guest.py" "$root/sbin/guest.py"
cp -L "$root/vmlinuz" "$dir/kernel"
cp -L "$root/initrd.img" "$dir/initrd"
# The disk is sparse: most of its 8 GiB is the room wine's prefix and the tests write into.
mkfs.ext4 -q -F -L guest -d "$root" "$dir/disk" 8G
rm -rf "$root"
