set n 100000
set l {}
set i 0
while {< $i $n} {
    lappend l $i
    set i [+ $i 1]
}
set len [llength $l]
set sum 0
set i 0
while {< $i $len} {
    set sum [+ $sum [lindex $l $i]]
    set i [+ $i 1]
}
set _ "$len $sum"
