// Every failure the tool reports, one table.
