set m 1000
set l {}
set i 0
while {< $i $m} {
    lappend l $i
    set i [+ $i 1]
}
set n 300000
set s 0
set pass 0
while {< [* $pass $m] $n} {
    foreach x $l {
        set s [+ $s $x]
    }
    set pass [+ $pass 1]
}
set _ $s
