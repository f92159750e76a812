set n 200000
set s 0
set i 0
while {< $i $n} {
    set k [% $i 6]
    if {== $k 0} {
        set s [+ $s 1]
    } elseif {== $k 1} {
        set s [+ $s 2]
    } elseif {== $k 2} {
        set s [+ $s 3]
    } elseif {== $k 3} {
        set s [+ $s 4]
    } elseif {== $k 4} {
        set s [+ $s 5]
    } else {
        set s [+ $s 6]
    }
    set i [+ $i 1]
}
set _ $s
