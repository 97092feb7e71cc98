#!/usr/bin/perl
# Signs of comparisons by Unicode::Collate over a given weight table file, as a second source
# for the collation tests.
#
# Usage: perl_collate_signs.pl ALLKEYS UCA_VERSION LEVEL < pairs
# Each input line holds two texts as hexadecimal code points ("0061 0062,0063"); each output
# line the sign (-1, 0 or 1) of comparing the first with the second.
use strict;
use warnings;
use Unicode::Collate;

my ($allkeys, $version, $level) = @ARGV;
open(my $file, '<', $allkeys) or die "$allkeys: $!";
my $entries = do { local $/; <$file> };
close($file);

my $collator = Unicode::Collate->new(
    table => undef,
    entry => $entries,
    UCA_Version => $version,
    level => $level,
    normalization => undef,
    variable => 'non-ignorable',
);

sub text { join '', map { chr hex } grep { length } split / /, shift // '' }

while (my $line = <STDIN>) {
    chomp $line;
    my ($a, $b) = split /,/, $line, -1;
    print $collator->cmp(text($a), text($b)), "\n";
}
