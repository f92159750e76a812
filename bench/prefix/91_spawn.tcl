# spawn: n KiB of a child's output captured through a pipe, over four children
# (lines of 64 characters written by yes and cut by head); no twin for the peers
set n 131072
set size [* $n 256]
set total 0
set k 0
while {< $k 4} {
    set total [+ $total [spawn out sh -c "yes 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.- | head -c $size"]]
    set k [+ $k 1]
}
set _ $total
