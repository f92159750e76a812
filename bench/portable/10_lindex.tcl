# lindex: a list of n elements built by lappend, then every element read by index
set n 100000
set l {}
set i 0
while {[expr {$i < $n}]} {
    lappend l $i
    incr i
}
set len [llength $l]
set sum 0
set i 0
while {[expr {$i < $len}]} {
    incr sum [lindex $l $i]
    incr i
}
set _ "$len $sum"
