#!/usr/bin/perl
# The now-playing adapter on macOS. Started as
#   /usr/bin/perl mediaremote-adapter.pl FRAMEWORK stream
# it loads the library of MediaRemoteAdapter.framework into this interpreter
# and runs its stream, which prints the system's now-playing state as JSON
# lines until the reader goes away. The interpreter is the system's own, so
# the system lets it read the now-playing state; nothing is run through a
# shell and no argument reaches one.
use strict;
use warnings;
use DynaLoader;

my ($framework, $mode) = @ARGV;
if (!defined $framework || !defined $mode || $mode ne 'stream' || @ARGV != 2) {
    print STDERR "usage: perl mediaremote-adapter.pl FRAMEWORK stream\n";
    exit 2;
}
my $library = "$framework/MediaRemoteAdapter";
if (!-f $library) {
    print STDERR "mediaremote-adapter: no library at $library\n";
    exit 1;
}
my $handle = DynaLoader::dl_load_file($library, 0)
    or die "mediaremote-adapter: cannot load $library: " . DynaLoader::dl_error() . "\n";
my $symbol = DynaLoader::dl_find_symbol($handle, 'caplumina_adapter_stream')
    or die "mediaremote-adapter: $library has no stream: " . DynaLoader::dl_error() . "\n";
my $stream = DynaLoader::dl_install_xsub('main::caplumina_adapter_stream', $symbol, $library);
# Prints lines until standard output closes; it does not return.
$stream->();
exit 1;
