set m 1000
set l {}
set i 0
while {< $i $m} {
    lappend l $i
    set i [+ $i 1]
}
set n 300000
set s 0
set i 0
while {< $i $n} {
    set s [+ $s [lindex $l [% $i $m]]]
    set i [+ $i 1]
}
set _ $s
