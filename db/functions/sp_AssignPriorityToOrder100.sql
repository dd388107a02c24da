-- Sets (or with NULL clears) the job priority of every HU line of an order,
-- naming who changed it and how, so the history trigger records the change.
CREATE OR REPLACE FUNCTION sp_AssignPriorityToOrder100(iorderid integer, ijobpriority integer,
                                                       ijobmodifyuid integer, ijobmethod varchar)
RETURNS TABLE (ocount integer)
LANGUAGE plpgsql
AS $$
BEGIN
    UPDATE HULINE hl
       SET JOBPRIORITY = ijobpriority, JOBMODIFYUID = ijobmodifyuid, JOBMETHOD = ijobmethod
      FROM ORDERLINE ol
     WHERE ol.ORDERLINEID = hl.ORDERLINEID AND ol.ORDERID = iorderid;
    GET DIAGNOSTICS ocount = ROW_COUNT;
    RETURN NEXT;
END
$$;
