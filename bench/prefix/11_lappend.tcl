set n 200000
set l {}
set i 0
while {< $i $n} {
    lappend l $i
    set i [+ $i 1]
}
set _ [llength $l]
