#!/usr/bin/perl
# Signs of comparisons by Unicode::Collate::Locale, as a second source for the language
# collations.
#
# Usage: perl_locale_signs.pl LOCALE LEVEL < pairs
# Each input line holds two texts as hexadecimal code points ("0061 0062,0063"); each output
# line the sign (-1, 0 or 1) of comparing the first with the second. Prints nothing when the
# module has no tailoring of that locale.
use strict;
use warnings;
use Unicode::Collate::Locale;

my ($locale, $level) = @ARGV;
my $collator = Unicode::Collate::Locale->new(locale => $locale, level => $level,
                                             variable => 'non-ignorable');
exit 0 if lc $collator->getlocale ne lc $locale;

sub text { join '', map { chr hex } grep { length } split / /, shift // '' }

while (my $line = <STDIN>) {
    chomp $line;
    my ($a, $b) = split /,/, $line, -1;
    print $collator->cmp(text($a), text($b)), "\n";
}
