#!/usr/bin/perl
# The now-playing adapter on Linux. Started as
#   perl mediaremote-adapter.pl FRAMEWORK stream
# it replaces itself with the helper program inside FRAMEWORK, which prints
# the now-playing JSON lines read from MPRIS players on the session bus.
# The player to follow comes from $CAPLUMINA_PLAYER (empty or unset: the
# player that is playing); it is handed on as one argument, never through a
# shell.
use strict;
use warnings;

my ($framework, $mode) = @ARGV;
if (!defined $framework || !defined $mode || $mode ne 'stream' || @ARGV != 2) {
    print STDERR "usage: perl mediaremote-adapter.pl FRAMEWORK stream\n";
    exit 2;
}
my $helper = "$framework/caplumina-nowplaying";
if (!-x $helper) {
    print STDERR "mediaremote-adapter: no helper at $helper\n";
    exit 1;
}
my $player = $ENV{CAPLUMINA_PLAYER} // '';
exec { $helper } $helper, 'stream', '--player', $player
    or die "mediaremote-adapter: cannot run $helper: $!\n";
