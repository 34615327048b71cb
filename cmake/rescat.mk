# rescat for GNU Make: a shared library that holds a data tree, with one
# call.  Installed as <prefix>/share/rescat/rescat.mk:
#
#   include <prefix>/share/rescat/rescat.mk
#   $(eval $(call rescat_library,<library>,<prefix>,<data>,<dir list>[,<objects>]))
#
# <library>  the shared library to make (build/libcatalog.so);
# <prefix>   the symbol prefix of the array and the accessors; the source,
#            header, depfile, stamp and store report go beside the library
#            as <prefix>.c, <prefix>.h, <prefix>.d, <prefix>.stamp and
#            <prefix>.store.txt;
# <data>     the data tree, where both phases run, and ZENTRA_HOME;
# <dir list> the entries of the directory list, separated by spaces;
# <objects>  further objects linked into the library.
#
# Variables read when the call is expanded: RESCAT (the program; from
# pkg-config when unset), RESCAT_EXTENSIONS (default .msb .nlb .dat),
# RESCAT_HEADROOM, RESCAT_ALLOW_EMPTY (set: no RESCAT_STRICT), VTX_CFLAGS
# and VTX_LIBS (from pkg-config when unset), CC, CFLAGS, LDFLAGS.
#
# Every rule of the build is rescat's own (docs/builds.md): -c writes the
# source, header and depfile only when their text changes and keeps the
# source while the tree fits it; -s marks the library unstored by its time
# until its last write.  This fragment only says when Make runs which: -c
# whenever a name of its depfile changed (the stamp), a compile when the
# source moved, and for the library a link and a store into the new link
# when the object moved (or there is no library, or a store was stopped:
# its time is then older than everything), else a store of the library as
# it is, which writes only the files that changed (RESCAT_STATE, the state
# in <prefix>.state), into a new file that replaces it (RESCAT_REPLACE), so
# that a program that has it loaded keeps a whole image; the store into the
# new link writes in place, into a file that nothing has loaded yet.
# Building <library>, or anything that depends on it, gives a
# library that holds the tree.  A program that links <library> with it as a
# plain prerequisite links again after a store; with it order-only
# (| <library>) it does not.

RESCAT_PKG_CONFIG ?= pkg-config
RESCAT ?= $(shell $(RESCAT_PKG_CONFIG) --variable=rescat rescat)
VTX_CFLAGS ?= $(shell $(RESCAT_PKG_CONFIG) --cflags rescat)
VTX_LIBS ?= $(shell $(RESCAT_PKG_CONFIG) --libs rescat)
RESCAT_EXTENSIONS ?= .msb .nlb .dat

# $(call rescat_phase,<data>): the environment both phases run in, in <data>.
rescat_phase = cd '$(abspath $1)' && $(if $(RESCAT_ALLOW_EMPTY),,RESCAT_STRICT=1 )ZENTRA_HOME='$(abspath $1)' $(if $(RESCAT_HEADROOM),RESCAT_HEADROOM='$(RESCAT_HEADROOM)' )

# $(call rescat_settings,<file>,<text>): <file> holds <text>, written only
# when it changed, so that a change of the call or of its variables
# (HEADROOM, say) runs -c again, and nothing else does.
rescat_settings = $(shell mkdir -p '$(dir $1)')$(if $(call rescat_equal,$(strip $(file <$1)),$(strip $2)),,$(file >$1,$(strip $2)))
rescat_equal = $(and $(findstring x$1,x$2),$(findstring x$2,x$1))

define rescat_library
$(if $(strip $(RESCAT)),,$(error rescat.mk: no rescat: set PKG_CONFIG_PATH to <prefix>/lib/pkgconfig, or RESCAT))
$(eval rescat_out := $(abspath $(dir $1)))
$(call rescat_settings,$(rescat_out)/$2.settings,$(RESCAT) $(RESCAT_ALLOW_EMPTY) $(RESCAT_HEADROOM) $3 $4 $(RESCAT_EXTENSIONS) $5)
$(rescat_out)/$2.stamp: $(rescat_out)/$2.settings
	@mkdir -p '$(rescat_out)'
	$(call rescat_phase,$3)RESCAT_SOURCE='$(rescat_out)/$2.c' RESCAT_HEADER='$(rescat_out)/$2.h' \
	  RESCAT_DEPFILE='$(rescat_out)/$2.d $$@' RESCAT_DEPFILE_FORMAT=make '$(RESCAT)' -c '$4' '$(RESCAT_EXTENSIONS)' $2

$(rescat_out)/$2.c $(rescat_out)/$2.h: $(rescat_out)/$2.stamp ;

$(rescat_out)/$2.o: $(rescat_out)/$2.c
	$$(CC) $$(CFLAGS) -fPIC $$(VTX_CFLAGS) -ffile-prefix-map='$(rescat_out)'=. -c '$$<' -o '$$@'

$1: $(rescat_out)/$2.o $(rescat_out)/$2.stamp $5
	$$(if $$(filter-out $(rescat_out)/$2.stamp,$$?),$$(CC) -shared $$(LDFLAGS) -o '$(abspath $1).part' $(rescat_out)/$2.o $5 $$(VTX_LIBS) && \
	  { ( $(call rescat_phase,$3)RESCAT_LIBRARY_TIME=now '$(RESCAT)' -s '$(abspath $1).part' '$4' '$(RESCAT_EXTENSIONS)' ) \
	    >'$(rescat_out)/$2.store.txt' || { cat '$(rescat_out)/$2.store.txt'; rm -f '$(abspath $1).part'; exit 1; }; } && \
	  mv '$(abspath $1).part' '$(abspath $1)',\
	  ( $(call rescat_phase,$3)RESCAT_LIBRARY_TIME=now RESCAT_REPLACE=1 RESCAT_STATE='$(rescat_out)/$2.state' '$(RESCAT)' -s '$(abspath $1)' '$4' '$(RESCAT_EXTENSIONS)' ) \
	    >'$(rescat_out)/$2.store.txt' || { cat '$(rescat_out)/$2.store.txt'; exit 1; })

-include $(rescat_out)/$2.d
endef
