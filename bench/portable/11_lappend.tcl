# lappend: a list grown one element at a time, then its length
set n 200000
set l {}
set i 0
while {[expr {$i < $n}]} {
    lappend l $i
    incr i
}
set _ [llength $l]
