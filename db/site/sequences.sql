-- Keys given by the database continue above the seeded ones. Last of the installer, after
-- every seed write; the upgrade runs these statements after its own last seed write too.
DO $$
BEGIN
    -- Service levels added on the screen start at 8.
    IF (SELECT NOT is_called OR last_value < 7 FROM gen_servicelevelid) THEN
        PERFORM setval('gen_servicelevelid', 7);
    END IF;
    PERFORM pg_temp.sync_sequence('gen_couriers_id', 'couriers', 'COURIERID');
    PERFORM pg_temp.sync_sequence('gen_reasonid', 'reasons', 'REASONID');
    PERFORM pg_temp.sync_sequence('gen_scansetup_id', 'scansetup', 'ENTITYID');
    PERFORM pg_temp.sync_sequence('gen_locationtypeid', 'locationtypes', 'LOCATIONTYPEID');
    PERFORM pg_temp.sync_sequence('gen_allocatetypeid', 'allocatetypes', 'ALLOCATETYPEID');
    PERFORM pg_temp.sync_sequence('gen_filetypeid', 'filetypeheader', 'FILETYPEID');
    -- The web service's table has no rows of its own to follow.
    IF (SELECT NOT is_called FROM gen_wslastrecordprocessedid) THEN
        PERFORM setval('gen_wslastrecordprocessedid', 1);
    END IF;
END $$;
