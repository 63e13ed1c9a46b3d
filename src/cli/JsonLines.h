#pragma once
// The download command's JSON Lines (--json): one compact object per line, for scripts. Field
// names and values are English in every locale.
//   {"type":"picture","album","path","address","outcome","bytes","reason"}  as a picture ends
//   {"type":"album","position","album","folder","pictures","saved","failed","end","marked"}
//   {"type":"summary","exitStatus",...the job's counts and failures}          last

#include "app/HarvestView.h"
#include "download/JobEvents.h"

#include <QByteArray>
#include <QString>

// "saved", "already" (a file with its bytes was there), "skipped" (the download archive holds
// it), "filtered" (the size filter), "failed", "stopped", "handed-over" (to an aria2 daemon that
// goes on alone), "planned" (a dry run).
QString OutcomeName(PictureOutcome outcome);
QByteArray PictureLine(const PictureEndedEvent& event);
QByteArray AlbumLine(const AlbumFinishedEvent& event);
// The job's result (empty when no job ran), how the listing went, and the exit status.
QByteArray SummaryLine(const JobResult& result, const ListingSummary& listing, int exitStatus);
