set n 100000
set vocabulary {the quick brown fox jumps over lazy}
set text the
set i 1
while {< $i $n} {
    append text " " [lindex $vocabulary [% [+ [* $i 3] [% $i 5]] 7]]
    set i [+ $i 1]
}
foreach w [split $text " "] {
    if {[info exists count($w)]} {
        set count($w) [+ $count($w) 1]
    } else {
        set count($w) 1
    }
}
set _ "[array size count] $count(the) $count(fox)"
