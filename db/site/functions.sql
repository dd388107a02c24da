-- Server functions. Each creation text is kept in its own file, which the
-- schema upgrade carries too. Of the client-tagged service-level family only
-- its newest version is installed, as an upgrade would leave it; the older
-- versions stay available to the upgrade.
\ir ../functions/sp_canadditemtohu002.sql
\ir ../functions/SP_INSERTBINSHISTORY003.sql
\ir ../functions/SP_INSERTITEMDIMRATIOHISTORY.sql
\ir ../functions/SP_SETDUSERVICELEVEL_002.sql
\ir ../functions/SP_SETDUSERVICELEVEL_QDM_004.sql
\ir ../functions/SP_LINKPACKSLIPTODU001.sql
\ir ../functions/SP_CALCULATEHUSTOCKPRINT001.sql
\ir ../functions/SP_ASNTEMPHUASSIGN_002.sql
\ir ../functions/SP_GETITEMINTAKELINE_003.sql
\ir ../functions/SP_DESPATCHNOTEDETAIL.sql
\ir ../functions/func_accept_delivery.sql
\ir ../functions/sp_AssignPriorityToOrder100.sql
\ir ../functions/sp_getordercost_001.sql
\ir ../functions/SP_KITORDERVIEW004.sql
\ir ../functions/alloc_task.sql
\ir ../functions/alloc_reservelines.sql
\ir ../functions/SP_CREATEWAVEORDER.sql
